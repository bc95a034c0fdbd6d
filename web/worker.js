// The page's converter off the main thread: long texts, and files converted
// in pieces with the streaming converter so that memory stays small and the
// page can show progress.
/* global importScripts, TvxDidazo */
importScripts("tvx_didazo_wasm.js", "tvx_didazo.js");

const PIECE_BYTES = 1 << 20;
const ready = TvxDidazo.load();

function fail(id, error) {
    self.postMessage({ id, error: error.message, offset: error.offset });
}

async function convertFile(id, { file, from, to, properties }) {
    const tvx = await ready;
    const stream = tvx.createStream(from, to, properties);
    const parts = [];
    let outputBytes = 0;
    try {
        for (let start = 0; start < file.size; start += PIECE_BYTES) {
            const piece = new Uint8Array(await file.slice(start, start + PIECE_BYTES).arrayBuffer());
            const output = stream.write(piece);
            parts.push(output);
            outputBytes += output.length;
            self.postMessage({ id, progress: Math.min(start + PIECE_BYTES, file.size) / file.size });
        }
        const tail = stream.finish();
        parts.push(tail);
        outputBytes += tail.length;
    } finally {
        stream.close();
    }
    self.postMessage({ id, done: true, blob: new Blob(parts), outputBytes, lost: stream.lost() });
}

self.onmessage = async (event) => {
    const { id, kind } = event.data;
    try {
        if (kind === "text") {
            const tvx = await ready;
            const { text, from, to, properties } = event.data;
            const { text: output, lost } = tvx.convertTextCounting(text, from, to, properties);
            self.postMessage({ id, done: true, output, lost });
        } else if (kind === "file") {
            await convertFile(id, event.data);
        }
    } catch (error) {
        fail(id, error);
    }
};
