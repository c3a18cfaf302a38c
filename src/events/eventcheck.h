#pragma once
#include <QString>

struct CheckReport;

// What the people, chests and doors of the maps need, each fault with its map file and line:
// trade texts ("asked/offered/refusal" and "line1+line2", numbers that are neither both gold
// nor exactly 30, offered and asked items that ITEM.DAT names, no crest asked for, no item 30
// or 31 of ITEM.DAT offered, since a trade can only pay 31 as gold), speech
// texts of the "/" and "?" forms with their separators and items, a chest placed on more than
// one cell, a problem-monster chest on a map without four monster groups, and door cells whose
// last character is not their door kind.
void CheckEvents(const QString& gameFolder, CheckReport& report);
