#pragma once
// The pictures of the units editor's tree: a closed picture and, one
// further, an open picture for each kind of entry.

namespace unitstree {

enum : int { kDomain = 0, kQuantity = 2, kUnit = 4, kDomainsRoot = 6, kQuantitiesRoot = 8, kUnitsRoot = 10, kAlias = 12, kImageCount = 14 };

}  // namespace unitstree
