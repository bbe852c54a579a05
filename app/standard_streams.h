// What the programs set up before anything else, whatever state they were started in.
#pragma once

namespace nlgc_app {

// Opens each of the descriptors 0, 1 and 2 that is closed on /dev/null, so that no file
// opened later takes its number: a result file that became descriptor 2 would receive every
// report line twice. Ignores SIGPIPE, so that a write to a pipe whose reader has gone (as
// behind `| head -1`) fails like any other write instead of ending the process.
void prepare_standard_streams();

}  // namespace nlgc_app
