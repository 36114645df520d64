// stack_room.h - whether the calling thread's stack has room for one more
// level of nesting.
#pragma once

namespace veltra {

// False when less than a margin of the thread's stack is left below the
// caller: a small stack then ends the nesting before the bound does.
bool stack_has_room();

}  // namespace veltra
