// Helper of the report-file fault tests, run as a child process.
//
//   report_writer loop PATH          replaces PATH with the report versions, round and round,
//                                    until it is killed
//   report_writer confined full|readonly
//                                    in a mount namespace of its own, on a small or read-only
//                                    tmpfs, writes the old version and then tries the new one;
//                                    prints what became of both. Exit 77 when the namespace or
//                                    the mount cannot be had (not root, not Linux).
#ifdef __linux__
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "check/report_file.h"
#include "tests/faults/report_versions.h"

namespace {

int Loop(const std::string& path) {
    for (std::size_t i = 0;; ++i) {
        std::string reason;
        if (!check::ReplaceFile(path, reportversions::Version(i % reportversions::kCount),
                                &reason)) {
            std::fprintf(stderr, "%s\n", reason.c_str());
            return 1;
        }
        if (i == 0) {
            // The loop is running: tell the test, which picks its moment from here.
            std::fputs("r", stdout);
            std::fflush(stdout);
        }
    }
}

#ifdef __linux__
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Confined(const std::string& mode) {
    char dir[] = "/tmp/morvane-confined-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        return 1;
    }
    // Private mounts: the tmpfs vanishes with this process, whatever happens to it.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr)) {
        std::printf("unsupported: %s\n", std::strerror(errno));
        rmdir(dir);
        return 77;
    }
    const bool full = mode == "full";
    // Room for the old version only, or room enough but read-only once it is there.
    const char* options = full ? "size=12k" : "size=1m";
    if (mount("tmpfs", dir, "tmpfs", 0, options) != 0) {
        std::printf("unsupported: %s\n", std::strerror(errno));
        rmdir(dir);
        return 77;
    }
    const std::string path = std::string(dir) + "/protocol_file.txt";
    const std::string oldVersion = reportversions::Version(0);
    std::string reason;
    const bool oldWritten = check::ReplaceFile(path, oldVersion, &reason);
    if (!full && mount(nullptr, dir, nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        std::printf("unsupported: %s\n", std::strerror(errno));
        return 77;
    }
    reason.clear();
    const bool newWritten = check::ReplaceFile(path, reportversions::Version(1), &reason);
    std::printf("old written: %d\nnew written: %d\nold intact: %d\nreason: %s\n", oldWritten,
                newWritten, Read(path) == oldVersion, reason.c_str());
    umount(dir);
    rmdir(dir);
    return 0;
}
#else
int Confined(const std::string&) {
    std::printf("unsupported: mount namespaces and tmpfs are Linux's\n");
    return 77;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "loop") == 0) {
        return Loop(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "confined") == 0) {
        return Confined(argv[2]);
    }
    std::fprintf(stderr, "usage: report_writer loop PATH | confined full|readonly\n");
    return 2;
}
