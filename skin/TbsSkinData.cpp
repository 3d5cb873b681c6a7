#include "skin/TbsSkinData.h"

#include "skin/TbsCompressedStoredSkin.h"

TbsSkinData::TbsSkinData(QObject *owner)
    : TComponent(owner)
{
}

void TbsSkinData::Loaded()
{
    load();
}

const SkinLook &TbsSkinData::look()
{
    load();
    return m_look;
}

bool TbsSkinData::usesBuiltInLook()
{
    load();
    return m_builtIn;
}

void TbsSkinData::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    QString error;
    std::optional<SkinLook> look;
    auto *stored = parent() ? parent()->findChild<TbsCompressedStoredSkin *>(m_storedSkinName, Qt::FindDirectChildrenOnly)
                            : nullptr;
    QString what = m_storedSkinName;
    if (!stored || m_storedSkinName.isEmpty()) {
        error = QStringLiteral("no stored skin of that name");
    } else {
        what = stored->FileName();
        look = SkinLook::read(stored->path(), &error);
    }
    if (look) {
        m_look = *look;
        m_builtIn = false;
    } else {
        m_look = SkinLook();
        m_builtIn = true;
        qWarning("Skin \"%s\" not used (%s); the built-in look stands in.", qPrintable(what), qPrintable(error));
    }
}
