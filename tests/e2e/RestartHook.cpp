// A restart hook as an administrator writes one, for the rules' end-to-end
// test: it notes each run and its arguments in a file, then restarts the
// stand-in through its control port, as a real hook would restart the game
// server, and ends with 0 once the stand-in took it (1 otherwise).
//
//     restart-hook CONTROL_PORT RUNS_FILE SECONDS [ARGUMENT...]
#include <QCoreApplication>
#include <QHostAddress>
#include <QUdpSocket>

#include <fstream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 4) {
        return 2;
    }
    {
        std::ofstream runs(argv[2], std::ios::app);
        for (int i = 4; i < argc; ++i) {
            runs << (i > 4 ? " " : "") << argv[i];
        }
        runs << "\n";
    }
    QUdpSocket socket;
    const QByteArray line = QByteArray("restart ") + argv[3];
    socket.writeDatagram(line, QHostAddress::LocalHost, static_cast<quint16>(std::stoi(argv[1])));
    if (!socket.waitForReadyRead(5000)) {
        return 1;
    }
    QByteArray answer(static_cast<int>(socket.pendingDatagramSize()), '\0');
    socket.readDatagram(answer.data(), answer.size());
    return answer.contains("restarting") ? 0 : 1;
}
