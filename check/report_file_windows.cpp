// The report file on Windows: the same steps as on POSIX with the system's own calls. Paths
// arrive as UTF-8 and go to the system as wide strings, so a folder named "Prüfung" works
// whatever the ANSI code page.
// The socket layer's header first: winsock2.h must come before windows.h.
#include "platform/net.h"
// clang-format off
#include <windows.h>
// clang-format on
// windows.h names its own ReplaceFile (a macro for ReplaceFileW); ours is meant below.
#undef ReplaceFile

#include <filesystem>
#include <random>

#include "check/report_file.h"

namespace check {
namespace {

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          size);
    return wide;
}

bool Fail(std::string* reason, const std::string& path, const char* what, DWORD error) {
    if (reason) {
        *reason = path + ": " + what + ": " + SystemErrorText(static_cast<int>(error));
    }
    return false;
}

// A fresh file beside the target, open for writing; INVALID_HANDLE_VALUE when none can be made.
HANDLE CreateTemporary(const std::filesystem::path& target, std::wstring* temp) {
    const std::filesystem::path dir =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(L".");
    static const wchar_t kLetters[] =
        L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(kLetters)) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = L"." + target.filename().wstring() + L".";
        for (int i = 0; i < 6; ++i) {
            name += kLetters[pick(random)];
        }
        *temp = (dir / name).wstring();
        const HANDLE file = ::CreateFileW(temp->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) {
            return file;
        }
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

// The system's own text, as the socket layer gives it for its errors.
std::string SystemErrorText(int error) {
    return net::ErrorText(error);
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* reason) {
    const std::wstring target = Wide(path);
    std::wstring temp;
    const HANDLE file = CreateTemporary(std::filesystem::path(target), &temp);
    if (file == INVALID_HANDLE_VALUE) {
        return Fail(reason, path, "cannot create a file in its directory", ::GetLastError());
    }
    auto abandon = [&](const char* what) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        ::DeleteFileW(temp.c_str());
        return Fail(reason, path, what, error);
    };
    for (std::size_t done = 0; done < bytes.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 30));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) {
            return abandon("cannot write");
        }
        done += written;
    }
    if (!::FlushFileBuffers(file)) {
        return abandon("cannot write to disk");
    }
    if (!::CloseHandle(file)) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(temp.c_str());
        return Fail(reason, path, "cannot write", error);
    }
    // Replaces the old report in one step and returns only once that is on the disk.
    if (!::MoveFileExW(temp.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(temp.c_str());
        return Fail(reason, path, "cannot replace", error);
    }
    return true;
}

}  // namespace check
