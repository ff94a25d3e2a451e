/*
 * Loads the flag pictures from the flags.bmp entry of a resource archive into an image list, and
 * draws a country's flag from that list. Load returns an empty string on success and a translated
 * message otherwise.
 */
#include "desk/FlagImages.h"

#include "archive/Archive.h"
#include "core/KestroError.h"
#include "desk/ImageList.h"
#include "model/Country.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>

#include <exception>

namespace FlagImages {

namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("FlagImages", text);
}

} // namespace

QString Load(const QString& archivePath, TImageList& imlFlag) {
    // The list is cleared first, so any failure below leaves it empty rather than holding earlier
    // flags.
    imlFlag.Clear();
    if (!QFileInfo::exists(archivePath))
        return Tr("The resource archive %1 was not found.").arg(archivePath);
    QByteArray bytes;
    // Both the archive's own error type and standard exceptions become the same message, with the
    // cause appended.
    try {
        TArchive archive;
        archive.Open(archivePath);
        const int index = archive.FilenameToIndex(u"flags.bmp");
        if (index < 0)
            return Tr("The resource archive %1 holds no entry flags.bmp.").arg(archivePath);
        bytes = archive.ExtractFile(index);
    } catch (const EKestroError& e) {
        return Tr("The resource archive %1 cannot be read: %2").arg(archivePath, e.Message());
    } catch (const std::exception& e) {
        return Tr("The resource archive %1 cannot be read: %2")
            .arg(archivePath, QString::fromLocal8Bit(e.what()));
    }
    QImage strip;
    // A bitmap that fails to decode or is shorter than FlagHeight is rejected before anything
    // reaches the list.
    if (!strip.loadFromData(bytes, "BMP") || strip.height() < FlagHeight)
        return Tr("The entry flags.bmp in %1 is not a valid flag bitmap.").arg(archivePath);
    imlFlag.AddStrip(strip);
    return QString();
}

void Draw(QPainter& painter, const TImageList& imlFlag, int x, int y, const TCountry* country) {
    // A null country draws nothing.
    if (country)
        imlFlag.Draw(painter, x, y, country->ImageIndex());
}

} // namespace FlagImages
