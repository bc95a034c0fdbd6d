// A static file server for the site, on 127.0.0.1 only, that gives .wasm
// files the type the browser's streaming compiler asks for.
// usage: node web/serve.js SITE_DIR [PORT]   (port 0: any free port)
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");

const TYPES = {
    ".html": "text/html; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".json": "application/json",
    ".txt": "text/plain; charset=utf-8",
};

const site = path.resolve(process.argv[2] || ".");
const port = Number(process.argv[3] ?? 8080);

const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    let file = path.join(site, decodeURIComponent(url.pathname));
    if (!file.startsWith(site + path.sep) && file !== site) {
        response.writeHead(403).end();
        return;
    }
    if (url.pathname.endsWith("/")) file = path.join(file, "index.html");
    fs.readFile(file, (error, data) => {
        if (error) {
            response.writeHead(404, { "Content-Type": "text/plain" }).end("Not found\n");
            return;
        }
        const type = TYPES[path.extname(file)] || "application/octet-stream";
        response.writeHead(200, { "Content-Type": type, "Cache-Control": "no-cache" }).end(data);
    });
});

server.listen(port, "127.0.0.1", () => {
    console.log(`Serving ${site} at http://127.0.0.1:${server.address().port}/`);
});
