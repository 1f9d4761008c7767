// The fake cloud service as a program, so that the print agent can be run end
// to end on one machine: fakecloud --data DIR --port N, then start the agent
// with ZELKORIA_API_URL=http://127.0.0.1:N.
#include "fake_cloud.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int)
{
    g_stop = 1;
}
} // namespace

int main(int argc, char** argv)
{
    std::string data;
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
            data = argv[++i];
        } else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else {
            std::cerr << "usage: fakecloud --data DIR --port N\n";
            return 2;
        }
    }
    try {
        zk::fake::FakeCloud cloud;
        cloud.setRequestCap(0); // a long session by hand is no loop
        if (!data.empty())
            cloud.loadDirectory(data);
        cloud.start(port);
        std::cout << "fake cloud service at " << cloud.baseUrl() << "/api/v1" << std::endl;
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        while (!g_stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cloud.stop();
    } catch (const std::exception& e) {
        std::cerr << "fakecloud: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
