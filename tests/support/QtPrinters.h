/*
 * Writes QByteArray and QString to a std::ostream: operator<< gives the bare text, PrintTo adds
 * quotes so that empty values and spaces at the ends show.
 */
#pragma once

// Lets GoogleTest print Qt values in assertion messages.
#include <QByteArray>
#include <QString>

#include <ostream>

inline std::ostream& operator<<(std::ostream& os, const QByteArray& bytes)
{
    return os << bytes.toStdString();
}

inline std::ostream& operator<<(std::ostream& os, const QString& text)
{
    return os << text.toStdString();
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toStdString() << '"';
}

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
