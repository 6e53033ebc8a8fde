#pragma once

class QWidget;

// Fills a notice strip with the accent colour at a tenth of its strength, as every banner of the window
// is drawn.
void tintBehindNotice(QWidget& notice);
