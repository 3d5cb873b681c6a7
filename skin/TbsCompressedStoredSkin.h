#pragma once

#include "classlib/TComponent.h"

#include <QString>

// A skin built into the program, zlib-compressed, under its file name.
class TbsCompressedStoredSkin : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)

public:
    explicit TbsCompressedStoredSkin(QObject *owner = nullptr);

    // Where stored skins live among the program's resources.
    static QString storeFolder() { return QStringLiteral(":/quillora/skin/"); }

    QString FileName() const { return m_fileName; }
    void setFileName(const QString &name) { m_fileName = name; }

    // The stored skin, readable as a file (Qt inflates it on reading).
    QString path() const { return storeFolder() + m_fileName; }

    // True when the skin is there and kept compressed with zlib.
    bool isStoredCompressed() const;

private:
    QString m_fileName = QStringLiteral("skin.ini");
};
