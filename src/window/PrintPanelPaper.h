#pragma once

class QPrintDialog;

// Qt's print panel shows, under Properties, the paper its queue defaults to (A4 on many queues) while the
// pages print on US letter, portrait, whatever it shows. Watched by this, the panel's properties show
// letter and portrait each time they show, with no other paper or orientation offered, since the job
// would not use them.
namespace PrintPanelPaper {

// Watches `panel` for as long as it lives.
void showLetter(QPrintDialog& panel);

} // namespace PrintPanelPaper
