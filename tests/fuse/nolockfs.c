// SPDX-License-Identifier: GPL-3.0-or-later
// A view of a folder that refuses every file lock, POSIX and flock alike,
// with ENOLCK, as NFS does without its lock service: the store must say so
// rather than wait for a lock no one holds.
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int root_fd = -1;
static const char *rel(const char *path)
{
    return path[1] ? path + 1 : ".";
}

static void *fs_init(struct fuse_conn_info *conn, struct fuse_config *cfg)
{
    (void)cfg;
    // The kernel hands POSIX locks and flock to us (else it would lock locally).
    conn->want |= FUSE_CAP_POSIX_LOCKS | FUSE_CAP_FLOCK_LOCKS;
    cfg->use_ino = 1;
    return NULL;
}
static int fs_getattr(const char *p, struct stat *st, struct fuse_file_info *fi)
{
    int r = fi ? fstat(fi->fh, st) : fstatat(root_fd, rel(p), st, AT_SYMLINK_NOFOLLOW);
    return r == 0 ? 0 : -errno;
}
static int fs_readdir(const char *p, void *buf, fuse_fill_dir_t fill, off_t off,
                      struct fuse_file_info *fi, enum fuse_readdir_flags fl)
{
    (void)off;
    (void)fi;
    (void)fl;
    int fd = openat(root_fd, rel(p), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return -errno;
    DIR *d = fdopendir(fd);
    struct dirent *e;
    while ((e = readdir(d)))
        fill(buf, e->d_name, NULL, 0, 0);
    closedir(d);
    return 0;
}
static int fs_open(const char *p, struct fuse_file_info *fi)
{
    int fd = openat(root_fd, rel(p), fi->flags & ~O_NOFOLLOW);
    if (fd < 0)
        return -errno;
    fi->fh = fd;
    return 0;
}
static int fs_create(const char *p, mode_t m, struct fuse_file_info *fi)
{
    int fd = openat(root_fd, rel(p), fi->flags | O_CREAT, m);
    if (fd < 0)
        return -errno;
    fi->fh = fd;
    return 0;
}
static int fs_read(const char *p, char *b, size_t n, off_t o, struct fuse_file_info *fi)
{
    (void)p;
    ssize_t r = pread(fi->fh, b, n, o);
    return r < 0 ? -errno : (int)r;
}
static int fs_write(const char *p, const char *b, size_t n, off_t o, struct fuse_file_info *fi)
{
    (void)p;
    ssize_t r = pwrite(fi->fh, b, n, o);
    return r < 0 ? -errno : (int)r;
}
static int fs_release(const char *p, struct fuse_file_info *fi)
{
    (void)p;
    close(fi->fh);
    return 0;
}
static int fs_fsync(const char *p, int d, struct fuse_file_info *fi)
{
    (void)p;
    return (d ? fdatasync(fi->fh) : fsync(fi->fh)) ? -errno : 0;
}
static int fs_truncate(const char *p, off_t s, struct fuse_file_info *fi)
{
    int r = fi ? ftruncate(fi->fh, s) : truncate(rel(p), s);
    return r ? -errno : 0;
}
static int fs_unlink(const char *p)
{
    return unlinkat(root_fd, rel(p), 0) ? -errno : 0;
}
static int fs_mkdir(const char *p, mode_t m)
{
    return mkdirat(root_fd, rel(p), m) ? -errno : 0;
}
static int fs_rmdir(const char *p)
{
    return unlinkat(root_fd, rel(p), AT_REMOVEDIR) ? -errno : 0;
}
static int fs_rename(const char *a, const char *b, unsigned int f)
{
    return renameat2(root_fd, rel(a), root_fd, rel(b), f) ? -errno : 0;
}
static int fs_chmod(const char *p, mode_t m, struct fuse_file_info *fi)
{
    int r = fi ? fchmod(fi->fh, m) : fchmodat(root_fd, rel(p), m, 0);
    return r ? -errno : 0;
}
static int fs_chown(const char *p, uid_t u, gid_t g, struct fuse_file_info *fi)
{
    int r = fi ? fchown(fi->fh, u, g) : fchownat(root_fd, rel(p), u, g, AT_SYMLINK_NOFOLLOW);
    return r ? -errno : 0;
}
static int fs_utimens(const char *p, const struct timespec t[2], struct fuse_file_info *fi)
{
    int r = fi ? futimens(fi->fh, t) : utimensat(root_fd, rel(p), t, AT_SYMLINK_NOFOLLOW);
    return r ? -errno : 0;
}
static int fs_access(const char *p, int m)
{
    return faccessat(root_fd, rel(p), m, 0) ? -errno : 0;
}
static int fs_lock(const char *p, struct fuse_file_info *fi, int cmd, struct flock *l)
{
    (void)p;
    (void)fi;
    (void)cmd;
    (void)l;
    return -ENOLCK;
}
static int fs_flock(const char *p, struct fuse_file_info *fi, int op)
{
    (void)p;
    (void)fi;
    (void)op;
    return -ENOLCK;
}

static const struct fuse_operations ops = {
    .init = fs_init,
    .getattr = fs_getattr,
    .readdir = fs_readdir,
    .open = fs_open,
    .create = fs_create,
    .read = fs_read,
    .write = fs_write,
    .release = fs_release,
    .fsync = fs_fsync,
    .truncate = fs_truncate,
    .unlink = fs_unlink,
    .mkdir = fs_mkdir,
    .rmdir = fs_rmdir,
    .rename = fs_rename,
    .chmod = fs_chmod,
    .chown = fs_chown,
    .utimens = fs_utimens,
    .access = fs_access,
    .lock = fs_lock,
    .flock = fs_flock,
};

int main(int argc, char *argv[])
{
    // nolockfs SOURCE MOUNTPOINT [fuse options]
    if (argc < 3) {
        fprintf(stderr, "usage: %s source mountpoint [options]\n", argv[0]);
        return 2;
    }
    root_fd = open(argv[1], O_RDONLY | O_DIRECTORY);
    if (root_fd < 0) {
        perror(argv[1]);
        return 1;
    }
    if (fchdir(root_fd) != 0)
        return 1;
    argv[1] = argv[0];
    return fuse_main(argc - 1, argv + 1, &ops, NULL);
}
