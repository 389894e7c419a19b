// Choosing the operations table of an index layout.
#include "store/index_layout.h"

#include "store/format.h"

extern const IndexOps index_std_ops;
extern const IndexOps index_act_ops;
extern const IndexOps index_dec_ops;
extern const IndexOps index_act2_ops;
extern const IndexOps index_64_ops;

const IndexOps* index_ops_create(int index_type) {
    switch (index_type) {
        case IDX_STD: return &index_std_ops;
        case IDX_ACT: return &index_act_ops;
        case IDX_DEC: return &index_dec_ops;
        case IDX_ACT2: return &index_act2_ops;
        case IDX_64: return &index_64_ops;
        default: return nullptr;
    }
}

// The tables are constant and shared by every context: nothing to free.
void index_ops_release(const IndexOps*) {}
