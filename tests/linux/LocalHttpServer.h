#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

// A real HTTP server on 127.0.0.1 that answers every request with one fixed response,
// or, when stalled, accepts the connection and never answers. When endless, it sends a
// chunked body of blanks for as long as the client reads; when dripping, it sends the body
// one byte every `drip` milliseconds.
class LocalHttpServer final : public QObject {
public:
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    bool stall = false;
    bool endless = false;
    int drip = 0;
    int requests = 0;
    qint64 sent = 0;  // body bytes handed to the socket
    QByteArray lastRequest;

    LocalHttpServer() {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    buffer_ += socket->readAll();
                    if (!buffer_.contains("\r\n\r\n")) return;
                    ++requests;
                    lastRequest = buffer_;
                    buffer_.clear();
                    if (stall) return;
                    if (endless) return sendEndless(socket);
                    if (drip > 0) return sendDripping(socket);
                    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: " + contentType +
                                          "\r\nContent-Length: " + QByteArray::number(body.size()) +
                                          "\r\nConnection: close\r\n\r\n" + body;
                    socket->write(response);
                    socket->disconnectFromHost();
                });
            }
        });
    }

    QUrl url(const QString& path = QStringLiteral("/version.json")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }

private:
    void sendEndless(QTcpSocket* socket) {
        socket->write("HTTP/1.1 200 Status\r\nContent-Type: " + contentType + "\r\nTransfer-Encoding: chunked\r\n\r\n");
        auto more = [this, socket] {
            const QByteArray blanks(64 * 1024, ' ');
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 256 * 1024) {
                socket->write(QByteArray::number(blanks.size(), 16) + "\r\n" + blanks + "\r\n");
                sent += blanks.size();
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }
    void sendDripping(QTcpSocket* socket) {
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: " + contentType +
                      "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer] {
            if (sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid(sent++, 1));
        });
        timer->start(drip);
    }

    QTcpServer server_;
    QByteArray buffer_;
};
