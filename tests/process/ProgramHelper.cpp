// The program the process tests run, portable C++ only:
//   args A B ...   prints each argument as "<length>:<bytes>\n", then "end"
//   exit N         prints "out" on standard output, "err" on standard
//                  error, and ends with status N
//   flood N        writes N bytes of 'x'
//   input          prints how many bytes standard input held
//   forever        never ends
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "args") {
        for (int k = 2; k < argc; ++k) {
            std::printf("%zu:%s\n", std::strlen(argv[k]), argv[k]);
        }
        std::printf("end\n");
        return 0;
    }
    if (mode == "exit" && argc > 2) {
        std::fputs("out\n", stdout);
        std::fflush(stdout);
        std::fputs("err\n", stderr);
        return std::atoi(argv[2]);
    }
    if (mode == "flood" && argc > 2) {
        const std::string block(4096, 'x');
        for (long left = std::atol(argv[2]); left > 0; left -= 4096) {
            std::fwrite(block.data(), 1, left < 4096 ? static_cast<std::size_t>(left) : 4096,
                        stdout);
        }
        return 0;
    }
    if (mode == "input") {
        long count = 0;
        while (std::getchar() != EOF) {
            ++count;
        }
        std::printf("%ld\n", count);
        return 0;
    }
    if (mode == "forever") {
        std::fputs("asleep\n", stdout);
        std::fflush(stdout);
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
    }
    return 99;
}
