// The portable path: the kernel over blocks of two machine words
// (word_ops.h), for every processor without a vector path here.
#include <cstddef>

#include "block_paths/code_units.h"
#include "block_paths/code_units_words.h"
#include "block_paths/ops.h"
#include "block_paths/word_ops.h"

namespace br2nl::portable {
#include "block_paths/kernel.h"
#include "block_paths/code_units_kernel.h"
}  // namespace br2nl::portable

BR2NL_COPIERS(br2nl::BlockPath::PORTABLE, br2nl::Instructions::NATIVE, br2nl::portable::copy_in_blocks<br2nl::WordOps>,
              br2nl::portable::copy_to_end<br2nl::WordOps>, br2nl::portable::copy_html_to_end<br2nl::WordOps>)
BR2NL_CODE_UNIT_COPIERS(br2nl::BlockPath::PORTABLE, br2nl::Instructions::NATIVE, br2nl::portable, br2nl::WordUnits)
