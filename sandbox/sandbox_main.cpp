// corvane-sandbox: both stand-ins on this computer with the demo business, for trying the application
// without Tally or the back office. It points a demo profile of the application at them and runs until
// it is stopped (Ctrl+C or SIGTERM).
//
// Usage: corvane-sandbox [--app-config DIR] [--app-data DIR] [--tally-port N] [--office-port N]

#include "backoffice_stand_in.h"
#include "drift_demo.h"
#include "tally_stand_in.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

std::string option(int argc, char **argv, const std::string &name, const std::string &fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (argv[i] == name)
            return argv[i + 1];
    }
    return fallback;
}

// The application's INI override, pointing it at the back-office stand-in.
void writeAppConfig(const std::filesystem::path &dir, const sandbox::BackOfficeStandIn &office)
{
    std::filesystem::create_directories(dir);
    std::ofstream ini(dir / "corvane-sync.ini");
    ini << "[backoffice]\nsyncBaseUrl=" << office.syncBaseUrl() << "\nerpBaseUrl=" << office.erpBaseUrl()
        << "\n";
}

// The demo companies' Tally port in the application's store, when the stand-in could not have 9000.
void writeTallyPorts(const std::filesystem::path &dir, const sandbox::BackOffice &data, int port)
{
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "settings.json";
    nlohmann::ordered_json store = nlohmann::ordered_json::object();
    if (std::ifstream in(file); in) {
        store = nlohmann::ordered_json::parse(in, nullptr, false);
        if (!store.is_object())
            return; // not ours to repair
    }
    for (const auto &company : data.companies)
        store["TALLY_PORT_" + company.record.value("business_key", "")] = port;
    std::ofstream(file) << store.dump(2);
}

} // namespace

int main(int argc, char **argv)
{
    // The demo back office's stock transfers go to Tally as a voucher type of the same name.
    sandbox::TallyCompany company = sandbox::TallyCompany::demo();
    company.addMaster("VOUCHERTYPE", "Stock Transfer", "Stock Journal");
    // As a real back office does: vouchers imported from Tally are kept with their Tally references.
    sandbox::BackOffice books = sandbox::BackOffice::demo();
    books.keepsImports = true;
    // June 2024 has drifted apart, one voucher of each kind the reconciliation tells.
    sandbox::addDrift(company, books);
    sandbox::TallyStandIn tally(company);
    // A second company loaded beside it (Demo Traders stays the active one), as accountants keep their
    // clients' books open together.
    sandbox::TallyCompany second =
        sandbox::TallyCompany::demo("Sharma Textiles Pvt Ltd", "8a3d6e12-4b7c-4f0e-a2d9-71c5e0b3f982");
    second.addMaster("VOUCHERTYPE", "Stock Transfer", "Stock Journal");
    tally.load(std::move(second));
    int tallyPort = tally.start(std::atoi(option(argc, argv, "--tally-port", "9000").c_str()));
    if (tallyPort < 0)
        tallyPort = tally.start(0); // 9000 is taken (a real Tally?): any free port will do
    sandbox::BackOfficeStandIn office(std::move(books));
    if (office.start(std::atoi(option(argc, argv, "--office-port", "0").c_str())) < 0) {
        std::fprintf(stderr, "corvane-sandbox: cannot listen for the back office\n");
        return 1;
    }

    const std::string config = option(argc, argv, "--app-config", "");
    const std::string data = option(argc, argv, "--app-data", "");
    if (!config.empty())
        writeAppConfig(config, office);
    if (!data.empty() && tallyPort != 9000)
        writeTallyPorts(data, office.data(), tallyPort);

    std::printf("Tally stand-in:       http://127.0.0.1:%d\n", tallyPort);
    std::printf("Back-office stand-in: %s\n", office.syncBaseUrl().c_str());
    std::printf("Demo sign-in:         %s / %s\n", sandbox::BackOfficeStandIn::demoEmail,
                sandbox::BackOfficeStandIn::demoPassword);
    std::printf("ready\n");
    std::fflush(stdout);

    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    while (!stopRequested)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return 0;
}
