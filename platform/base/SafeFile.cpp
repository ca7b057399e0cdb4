// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {

QString errnoText(const char *what)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(errno));
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Closes a descriptor when it goes out of scope.
struct Fd
{
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Gives fd (a file or folder just made, or a path descriptor of one) the
// owner of like, where we are root. Where that is refused (root squashed on
// a network home) it stays as made, which is no worse than before.
bool giveToOwnerAs(int fd, const struct stat &like)
{
    struct stat made
    {
    };
    if (::geteuid() != 0 || ::fstat(fd, &made) != 0 ||
        (made.st_uid == like.st_uid && made.st_gid == like.st_gid))
        return true;
    return ::fchownat(fd, "", like.st_uid, like.st_gid, AT_EMPTY_PATH) == 0;
}

bool giveToOwnerOf(int fd, int dirFd)
{
    struct stat folder
    {
    };
    return ::geteuid() != 0 || (::fstat(dirFd, &folder) == 0 && giveToOwnerAs(fd, folder));
}

} // namespace

bool makeFolders(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(absolute).isDir())
        return true;
    const QString parent = QFileInfo(absolute).absolutePath();
    if (parent != absolute && !makeFolders(parent))
        return false;
    // 0700, as the base-directory rules ask of the folders they name: under a
    // umask of 000 a folder open to all (~/.config) would let anyone put
    // another folder in place of ours, or an entry in autostart.
    if (::mkdir(QFile::encodeName(absolute).constData(), 0700) != 0)
        return errno == EEXIST && QFileInfo(absolute).isDir();
    giveToFolderOwner(absolute);
    return true;
}

void giveToFolderOwner(const QString &path)
{
    if (::geteuid() != 0)
        return;
    const QFileInfo info(path);
    Fd dir;
    dir.fd = ::open(QFile::encodeName(info.absolutePath()).constData(),
                    O_PATH | O_DIRECTORY | O_CLOEXEC);
    Fd made;
    made.fd = dir.fd < 0 ? -1
                         : ::openat(dir.fd, QFile::encodeName(info.fileName()).constData(),
                                    O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (made.fd >= 0)
        (void)giveToOwnerOf(made.fd, dir.fd);
}

bool isLink(const QString &path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool write(const QString &path, const QByteArray &bytes, mode_t mode, Links links, QString *error,
           bool useUmask)
{
    QString target = path;
    if (links == Links::Follow) {
        // The user's own link (an export onto a file kept elsewhere): write its target.
        const QString resolved = QFileInfo(path).canonicalFilePath();
        if (!resolved.isEmpty())
            target = resolved;
    }
    const QFileInfo info(target);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray name = QFile::encodeName(info.fileName());
    Fd dir;
    dir.fd = ::open(folder.constData(),
                    O_RDONLY | O_DIRECTORY | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0));
    if (dir.fd < 0) {
        setError(error, errnoText("cannot open the folder"));
        return false;
    }
    struct stat existing
    {
    };
    if (::fstatat(dir.fd, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(existing.st_mode)) {
            setError(error,
                     QStringLiteral("a link stands in place of the file; it is not followed"));
            return false;
        }
        if (!S_ISREG(existing.st_mode)) {
            setError(error, QStringLiteral("something other than a file stands in its place"));
            return false;
        }
    }
    // A file replaced keeps its mode; a new one gets mode, less the umask if asked.
    mode_t finalMode = useUmask ? (mode & ~currentUmask()) : mode;
    if (useUmask && S_ISREG(existing.st_mode))
        finalMode = existing.st_mode & 07777;
    std::random_device random;
    QByteArray temporary;
    Fd file;
    for (int attempt = 0; attempt < 16 && file.fd < 0; ++attempt) {
        temporary = '.' + name + ".tmp-" + QByteArray::number(random(), 36);
        file.fd = ::openat(dir.fd, temporary.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file.fd < 0 && errno != EEXIST)
            break;
    }
    if (file.fd < 0) {
        setError(error, errnoText("cannot create a file in the folder"));
        return false;
    }
    const auto fail = [&](const char *what) {
        setError(error, errnoText(what));
        ::unlinkat(dir.fd, temporary.constData(), 0);
        return false;
    };
    if (::geteuid() == 0) {
        // Root in a user's folder: a new file is the folder owner's, a replaced one keeps its own.
        (void)(S_ISREG(existing.st_mode) ? giveToOwnerAs(file.fd, existing)
                                         : giveToOwnerOf(file.fd, dir.fd));
    }
    if (::fchmod(file.fd, finalMode) != 0)
        return fail("cannot set the file's mode");
    if (!writeAll(file.fd, bytes))
        return fail("cannot write");
    if (::fsync(file.fd) != 0)
        return fail("cannot write it to disk");
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0)
        return fail("cannot write it to disk");
    if (::renameat(dir.fd, temporary.constData(), dir.fd, name.constData()) != 0)
        return fail("cannot put the file in place");
    // The rename is durable once the folder is.
    if (::fsync(dir.fd) != 0) {
        setError(error, errnoText("cannot write the folder to disk"));
        return false;
    }
    return true;
}

std::optional<QByteArray> read(const QString &path, qint64 limit, QString *error)
{
    Fd file;
    file.fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) {
        setError(error, errno == ELOOP ? QStringLiteral("it is a link, which is not followed")
                                       : errnoText("cannot open"));
        return std::nullopt;
    }
    struct stat info
    {
    };
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        setError(error, QStringLiteral("it is not a regular file"));
        return std::nullopt;
    }
    if (info.st_size > limit) {
        setError(error, QStringLiteral("it is larger than %1 bytes").arg(limit));
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.resize(qsizetype(info.st_size));
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            setError(error, errnoText("cannot read"));
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

void restrictToOwner(const QString &path)
{
    // Opened as a path only: no link is followed, nothing (a device, a pipe)
    // is opened for real, and the mode is set on the very file looked at.
    Fd fd;
    fd.fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd.fd < 0)
        return;
    struct stat info
    {
    };
    if (::fstat(fd.fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) ||
        (info.st_mode & 077) == 0)
        return;
    // A path descriptor takes no fchmod; its /proc entry names this same file.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd.fd);
    (void)::chmod(self.constData(), info.st_mode & 0700);
}

} // namespace SafeFile
