#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Windows code page 1252: the 8-bit code page of archive names in version 102
// directories and of XML text without a byte-order mark. The five bytes the code page leaves undefined map to the C1
// controls of the same value, so every byte sequence decodes and re-encodes
// unchanged.
QString DecodeCp1252(QByteArrayView bytes);
// False when a character has no byte in the code page.
bool EncodeCp1252(QStringView text, QByteArray& bytes);
