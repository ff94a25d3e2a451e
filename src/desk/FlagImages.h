#pragma once

#include <QString>

class QPainter;
class TCountry;
class TImageList;

namespace FlagImages {

inline constexpr int FlagWidth = 21;
inline constexpr int FlagHeight = 14;

// Fills `imlFlag` from the entry "flags.bmp" of the resource archive at
// `archivePath`: the strip is cut into 21 x 14 images, the image at index n
// being the flag of the country with ID n. Returns an empty string on
// success; otherwise the list is left empty and the text says what failed.
QString Load(const QString& archivePath, TImageList& imlFlag);

// Draws the country's flag with its top-left corner at (x, y); nothing for
// no country or a country without an image.
void Draw(QPainter& painter, const TImageList& imlFlag, int x, int y, const TCountry* country);

} // namespace FlagImages
