#include "window/ScreenplayWindowServices.h"

ScreenplayWindowServices& ScreenplayWindowServices::installed()
{
    static ScreenplayWindowServices services; // main thread only, kept until the process ends
    return services;
}

void ScreenplayWindowServices::install(ScreenplayWindowServices services)
{
    installed() = std::move(services);
}
