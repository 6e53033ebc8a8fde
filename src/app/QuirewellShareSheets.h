#pragma once

// The Share button of every script window and the first-share progress panel over its workspace, over
// the application's cloud sync coordinator and encryption controller.
namespace QuirewellShareSheets {

void install();

} // namespace QuirewellShareSheets
