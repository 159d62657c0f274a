// What the @resources line of a script reports.
#pragma once

namespace kestavo::host_standin {

// This process's kernel handles and GDI and USER objects as the system counts them,
// and as counted from its tables (handles, GDI objects, windows), to the transcript.
void Resources();

}  // namespace kestavo::host_standin
