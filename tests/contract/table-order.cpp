// table-order.cpp -- a back-end table filled by field name, compiled by
// check-table-order.sh once in the contract's order and once with two entries swapped
// (SWAP defined), which must not compile.
#include "kit/internal/backend.h"

namespace {
void Nothing() {}
}

extern const kit::BackendOps orderedTable;
const kit::BackendOps orderedTable = {
#ifdef SWAP
    .soundStop = Nothing,
    .serviceStart = nullptr,
#else
    .serviceStart = nullptr,
    .soundStop = Nothing,
#endif
    .videoStop = nullptr,
    .quit = Nothing,
};
