#include <cstdio>
int main() {
    std::puts("tvx");
    return 0;
}
