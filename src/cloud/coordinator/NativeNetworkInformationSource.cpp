/*
 * Turns Qt's reachability into online or offline reports: one at the start, then one for each
 * change the backend signals.
 */
#include "cloud/coordinator/NativeNetworkInformationSource.h"

#include <QNetworkInformation>

void NativeNetworkInformationSource::start(std::function<void(bool online)> report)
{
    // Without a backend this one report is all that ever comes, since nothing gets connected.
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        report(true);
        return;
    }
    QNetworkInformation* information = QNetworkInformation::instance();
    const auto reachable = [](QNetworkInformation::Reachability reachability) {
        // Unknown: the backend cannot tell, which is not a reason to hold saves back.
        return reachability == QNetworkInformation::Reachability::Online
            || reachability == QNetworkInformation::Reachability::Unknown;
    };
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            [report, reachable](QNetworkInformation::Reachability reachability) { report(reachable(reachability)); });
    // The signal tells only of changes, so the present value has to be reported once here.
    report(reachable(information->reachability()));
}
