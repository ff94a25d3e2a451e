/*
 * Keeps a password together with its SHA-256 digest and checks candidates by comparing digests
 * byte by byte, without stopping at the first difference. Load takes the password from a file's
 * first line or from an environment variable.
 */
#include "planner/PlannerPassword.h"

#include "planner/PlannerError.h"

#include <QCryptographicHash>
#include <QFile>

namespace {
QByteArray Digest(const QString& text) {
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}
} // namespace

TPlannerPassword::TPlannerPassword(const QString& password)
    : FPassword(password), FDigest(Digest(password)) {}

bool TPlannerPassword::Matches(const QString& candidate) const {
    // An unset password matches nothing, not even an empty candidate.
    if (!IsSet())
        return false;
    const QByteArray other = Digest(candidate);
    unsigned char diff = 0;
    for (qsizetype i = 0; i < FDigest.size(); ++i)
        diff |= static_cast<unsigned char>(FDigest[i] ^ other[i]);
    return diff == 0;
}

TPlannerPassword TPlannerPassword::Load(const QString& passwordFile) {
    if (!passwordFile.isEmpty()) {
        QFile f(passwordFile);
        if (!f.open(QIODevice::ReadOnly))
            throw EPlannerError(QStringLiteral("Cannot read the password file %1: %2")
                                    .arg(passwordFile, f.errorString()));
        // The first line, without its line break; a password file is small.
        QByteArray line = f.readLine(4096);
        // Strips every trailing line break character, so both LF and CRLF endings are removed.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return TPlannerPassword(QString::fromUtf8(line));
    }
    return TPlannerPassword(qEnvironmentVariable("ORVANE_PLANNER_PASSWORD"));
}
