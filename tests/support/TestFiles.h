#pragma once

#include <QByteArray>
#include <QString>

namespace testfiles {

QByteArray ReadAll(const QString& path);
bool WriteAll(const QString& path, const QByteArray& bytes);
// Overwrites n bytes at offset with value (or truncates when offset is past the end).
bool CorruptBytes(const QString& path, qint64 offset, qint64 n, char value = '\xff');
bool TruncateTo(const QString& path, qint64 size);
// Path of Debian's interpreter that carries python3-dbfread and python3-dbf, or empty.
QString SystemPython();
// Runs a program; returns its exit code (-1 when it could not start) and its standard output.
int Run(const QString& program, const QStringList& args, QByteArray* out = nullptr, const QByteArray& input = {},
        QByteArray* err = nullptr);

} // namespace testfiles
