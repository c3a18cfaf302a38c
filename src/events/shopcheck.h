#pragma once
#include <QString>
#include <vector>

#include "text/errors.h"

// Finds maps whose store or inn cannot serve: an inn (code 1) that is not the map's first event
// entry (the inn reads the name and price of entry 1), an inn price that is not a whole number
// 0..999, a store (code 2) selling a food id that FOOD.DAT does not have. Maps that cannot be
// read are left to the map checker.
void CheckStoresAndInns(const QString& mapDir, const QString& dataDir, std::vector<DataError>& faults);
