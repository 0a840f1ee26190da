// Stand-in for the daemon's update program: it runs for a while (TAVRIN_PATCH_LIFETIME_MS,
// default 1000) and ends, so the bridge can see it in the process list.
#include <cstdlib>
#include <ctime>

int main()
{
    long lifetime = 1000;
    if (const char *text = std::getenv("TAVRIN_PATCH_LIFETIME_MS"))
        lifetime = std::atol(text);
    if (lifetime > 0) {
        timespec wait{lifetime / 1000, (lifetime % 1000) * 1000000};
        nanosleep(&wait, nullptr);
    }
    return 0;
}
