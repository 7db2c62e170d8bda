'use strict';
// Sets one activity through the discord-rpc package, the way a typical game would, then exits.
// Usage: node client.js CLIENT_ID DETAILS [START_SECONDS]
// Exit status: 0 once the activity was acknowledged, 1 on any error, 2 when nothing happens in time.

const { Client } = require('discord-rpc');

const [clientId, details, start] = process.argv.slice(2);
if (!clientId || details === undefined) {
  console.error('usage: node client.js CLIENT_ID DETAILS [START_SECONDS]');
  process.exit(1);
}

// The package itself never gives up waiting for an answer.
setTimeout(() => {
  console.error('no answer in time');
  process.exit(2);
}, 15000).unref();

const client = new Client({ transport: 'ipc' });
client.login({ clientId })
  .then(() => client.setActivity({
    details,
    largeImageKey: 'ico',
    startTimestamp: start ? Number(start) : undefined,
  }))
  .then((answer) => {
    console.log(`activity set: ${JSON.stringify(answer)}`);
    process.exit(0);
  })
  .catch((err) => {
    console.error(`error: ${err && err.message ? err.message : err}`);
    process.exit(1);
  });
