/*
 * Whole-file reads, writes and damage for tests, and child processes run to their end with input
 * given up front. Failures come back as an empty result, false or -1, never as a test failure, so
 * the caller has to check them.
 */
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace testfiles {

// A file that cannot be opened reads the same as an empty one.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

bool CorruptBytes(const QString& path, qint64 offset, qint64 n, char value)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(offset))
        return false;
    return f.write(QByteArray(static_cast<int>(n), value)) == n;
}

bool TruncateTo(const QString& path, qint64 size)
{
    return QFile::resize(path, size);
}

QString SystemPython()
{
    return QFileInfo::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QString();
}

namespace {

int RunWith(QProcess& p, const QString& program, const QStringList& args, QByteArray* out, const QByteArray& input,
            QByteArray* err)
{
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    if (!input.isEmpty())
        p.write(input);
    // Closing the channel gives the child end-of-file once the input is written; a program reading
    // to the end would otherwise wait until the time-out.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        return -1;
    }
    if (out)
        *out = p.readAllStandardOutput();
    if (err)
        *err = p.readAllStandardError();
    // A child ended by a signal gives -1, like a failed start or a time-out.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

int Run(const QString& program, const QStringList& args, QByteArray* out, const QByteArray& input, QByteArray* err)
{
    QProcess p;
    return RunWith(p, program, args, out, input, err);
}

int RunTraced(const QString& tracer, const QStringList& args, const QByteArray& input)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    // Appended after the caller's own options, as the later setting wins: "verbosity=1" becomes
    // "verbosity=1:detect_leaks=0".
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
    p.setProcessEnvironment(env);
    return RunWith(p, tracer, args, nullptr, input, nullptr);
}

bool CopyFiles(const QString& from, const QString& to)
{
    // QFile::copy does not overwrite, so a name already present in the target fails the copy;
    // files copied before that stay. Subfolders are skipped.
    for (const QString& f : QDir(from).entryList(QDir::Files | QDir::Hidden))
        if (!QFile::copy(QDir(from).filePath(f), QDir(to).filePath(f)))
            return false;
    return true;
}

} // namespace testfiles
