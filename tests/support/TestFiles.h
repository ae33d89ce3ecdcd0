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
// Run for a tracer such as strace with its arguments: the leak checker of a sanitizer build is off, as it cannot
// work under ptrace; everything else of the build is as in the other tests.
int RunTraced(const QString& tracer, const QStringList& args, const QByteArray& input = {});
// Copies every file of folder from (hidden ones too) into folder to; false at the first that fails.
bool CopyFiles(const QString& from, const QString& to);

} // namespace testfiles
