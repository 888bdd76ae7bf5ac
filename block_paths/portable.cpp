// The portable path: the kernel over blocks of two machine words
// (word_ops.h), for every processor without a vector path here.
#include <cstddef>

#include "block_paths/ops.h"
#include "block_paths/word_ops.h"

namespace br2nl {
namespace {
#include "block_paths/kernel.h"
}  // namespace

BR2NL_COPIERS(BlockPath::PORTABLE, Instructions::NATIVE, copy_in_blocks<WordOps>, copy_to_end<WordOps>)

}  // namespace br2nl
