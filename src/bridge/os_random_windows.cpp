#include "bridge/os_random.h"

#include <windows.h>

namespace frond {
namespace {

// BOOL WINAPI ProcessPrng(PBYTE pbData, SIZE_T cbData); documented to always succeed once loaded.
using ProcessPrngFn = BOOL(WINAPI*)(PBYTE, SIZE_T);

ProcessPrngFn load_process_prng() {
    // Loaded once and kept for the life of the process.
    static const ProcessPrngFn fn = [] {
        HMODULE module =
            LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (module == nullptr) return ProcessPrngFn{};
        return reinterpret_cast<ProcessPrngFn>(
            reinterpret_cast<void*>(GetProcAddress(module, "ProcessPrng")));
    }();
    return fn;
}

} // namespace

std::expected<void, std::string> os_random_bytes(std::span<std::uint8_t> out) {
    const ProcessPrngFn prng = load_process_prng();
    if (prng == nullptr)
        return std::unexpected(std::string("ProcessPrng is not available (bcryptprimitives.dll)"));
    if (!prng(reinterpret_cast<PBYTE>(out.data()), out.size()))
        return std::unexpected(std::string("ProcessPrng failed"));
    return {};
}

} // namespace frond
