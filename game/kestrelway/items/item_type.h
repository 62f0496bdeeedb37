#pragma once
// What kind of thing a world item is; selects what using it does. Stored as numbers, so the
// values never move.

#include <cstdint>
#include <string_view>

namespace Kestrelway {

enum class ItemType : int32_t {
    Door = 0,
    Key = 1,
    Note = 2,
    Cabinet = 3,
    None = 4,
    Drawer = 5,
    Box = 6,
    MedKit = 7,
    Bed = 8,
    ItemToMaintain = 9,
    NPC = 10,
    Shop = 11,
    MoneyBag = 12,
    Seller = 13,
    Bin = 14,
    Equipment = 15,
    OldPaper = 16,
    Flower = 17,
    Food = 18,
    Drink = 19
};

std::string_view NameOf(ItemType type);

}  // namespace Kestrelway
