#pragma once
// The order of a file list's lines: every header line (beginning with '[') before every file
// line, each group ascending by the regional settings' case-insensitive collation of its
// UTF-8 text, lines the collation holds equal by their bytes.
#include "measure/LineBuffer.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace report {

// The lines' indices in that order. The file lines are collated and sorted in `blocks`
// parts at once, one on this thread and each other on a thread of its own, then merged; the
// order is the same for any number of blocks.
std::vector<uint32_t> FileListOrder(const measure::LineBuffer& lines, unsigned blocks);

// The lines in `order`, each ended by CR LF, copied in `blocks` parts at once: a text of
// millions of lines is mostly fresh memory, which two processors fill faster than one.
QByteArray FileListText(const measure::LineBuffer& lines, const std::vector<uint32_t>& order,
                        unsigned blocks);

// The blocks for `lines` lines on this machine: one for each processor, each of some
// thousands of lines at least, so that a short list starts no thread.
unsigned FileListBlocks(size_t lines);

}  // namespace report
