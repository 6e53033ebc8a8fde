// Name-based UUIDs of version 5 (RFC 4122, SHA-1) made with Node's own SHA-1: for each request line
// "<namespace uuid> <name>" on argv, prints the UUID on its own line.
const crypto = require('crypto');

function uuidV5(namespace, name) {
    const space = Buffer.from(namespace.replace(/-/g, ''), 'hex');
    const digest = crypto.createHash('sha1').update(space).update(Buffer.from(name, 'utf8')).digest();
    const bytes = digest.subarray(0, 16);
    bytes[6] = (bytes[6] & 0x0f) | 0x50;
    bytes[8] = (bytes[8] & 0x3f) | 0x80;
    const hex = bytes.toString('hex');
    return [hex.slice(0, 8), hex.slice(8, 12), hex.slice(12, 16), hex.slice(16, 20), hex.slice(20)].join('-');
}

for (const request of process.argv.slice(2)) {
    const space = request.indexOf(' ');
    console.log(uuidV5(request.slice(0, space), request.slice(space + 1)));
}
