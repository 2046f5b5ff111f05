#pragma once

#include "RenderOptions.h"

namespace render
{
// Renders each of options.inputs into options.outputFolder under its own name, options.jobs files at a time, each
// with its own plug-in instance, while the calling (message) thread serves the plug-ins. Prints a line per file as
// it ends and one progress bar for all on a terminal. A file that fails is reported and the others go on. Returns
// the exit code: 0 when every file was written, 1 when any failed; ends the program by the signal that stopped it.
int renderBatch (const RenderOptions& options);
} // namespace render
