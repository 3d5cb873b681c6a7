/*
 * Tells whether the skin resource exists and is kept zlib-compressed, by asking Qt's resource
 * system about its path.
 */
#include "skin/TbsCompressedStoredSkin.h"

#include <QResource>

TbsCompressedStoredSkin::TbsCompressedStoredSkin(QObject *owner)
    : TComponent(owner)
{
}

bool TbsCompressedStoredSkin::isStoredCompressed() const
{
    const QResource resource(path());
    return resource.isValid() && resource.compressionAlgorithm() == QResource::ZlibCompression;
}
