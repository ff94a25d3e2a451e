#pragma once

#include <QByteArray>
#include <QString>

// The password every request must carry. It is kept in memory for the
// pushes (which carry it too) and otherwise only compared: in constant time,
// over digests, so neither the length nor the first differing character
// shows in how long a refusal takes.
class TPlannerPassword {
public:
    TPlannerPassword() = default;
    explicit TPlannerPassword(const QString& password);

    bool IsSet() const { return !FPassword.isEmpty(); }
    bool Matches(const QString& candidate) const;
    const QString& Text() const { return FPassword; }

    // From the environment variable ORVANE_PLANNER_PASSWORD, or from the
    // first line of `passwordFile` when one is given (the file wins). Throws
    // EPlannerError when the file cannot be read.
    static TPlannerPassword Load(const QString& passwordFile);

private:
    QString FPassword;
    QByteArray FDigest;
};
