#pragma once
// Ending the program from any thread.
namespace zk {

// Asks the application to quit; safe from worker threads (the request is
// handed to the main thread). The main window closes itself when the
// application's event loop ends.
void FecharAplicativo();

} // namespace zk
