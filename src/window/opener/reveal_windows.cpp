// Showing files in Explorer: one SHOpenFolderAndSelectItems call per folder, with the shell item
// lists of the folder and of its items.
#include "window/opener/reveal.h"

#include <memory>
#include <shlobj.h>
#include <vector>
#include <windows.h>

namespace vorlan::opener {
namespace {

struct ItemListFree {
    void operator()(ITEMIDLIST* list) const { ILFree(list); }
};
using ItemList = std::unique_ptr<ITEMIDLIST, ItemListFree>;

std::expected<ItemList, std::string> item_list(const std::filesystem::path& path) {
    ItemList list{ILCreateFromPathW(path.c_str())};
    if (!list)
        return std::unexpected("Failed to convert path '" + path_to_utf8(path) + "' to ITEMIDLIST");
    return list;
}

} // namespace

std::expected<void, std::string>
show_items_in_folder(const std::filesystem::path& folder,
                     std::span<const std::filesystem::path> items) {
    // The shell needs COM on this thread; it stays initialised for the thread's later calls.
    (void)CoInitialize(nullptr);
    auto folder_list = item_list(folder);
    if (!folder_list) return std::unexpected(std::move(folder_list.error()));
    std::vector<ItemList> item_lists;
    std::vector<PCUITEMID_CHILD> children;
    for (const auto& item : items) {
        auto list = item_list(item);
        if (!list) return std::unexpected(std::move(list.error()));
        children.push_back(list->get());
        item_lists.push_back(std::move(*list));
    }
    // A failure to show is not reported: the call answers success, as for any other folder.
    (void)SHOpenFolderAndSelectItems(folder_list->get(), static_cast<UINT>(children.size()),
                                     children.data(), 0);
    return {};
}

} // namespace vorlan::opener
