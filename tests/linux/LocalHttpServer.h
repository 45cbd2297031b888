#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A real HTTP server on 127.0.0.1 that answers every request with one fixed response,
// or, when stalled, accepts the connection and never answers.
class LocalHttpServer final : public QObject {
public:
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    bool stall = false;
    int requests = 0;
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
    QTcpServer server_;
    QByteArray buffer_;
};
