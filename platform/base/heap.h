// The C run-time heap's compaction, as the player calls it before retrying a failed allocation.
#pragma once

namespace win {

// Gives free heap pages back to the system; answers 0 (the run-time's _heapmin convention).
int _heapmin();

}  // namespace win
