// Writes url_cases.json: how a parser that follows the URL standard (Node's built-in URL) reads
// each endpoint text below. The URL tests compare our parser with this table.
//   node make_url_cases.js > url_cases.json
'use strict';

const inputs = [
  // Endpoints as users write them.
  'https://api.example.com/v1', 'https://api.example.com/v1/', 'https://api.example.com/v1/chat/completions',
  'http://localhost:11434/v1', 'http://127.0.0.1:8080/v1/chat/completions', 'http://[::1]:8080/v1',
  'https://openrouter.example/api/v1?x=1#frag', '  https://api.example.com/v1  ', '\thttps://api.example.com/\n',
  'api.example.com/v1', '//api.example.com/v1', '', ' ', 'https://', 'https:///', 'http://', 'http:///x',
  // Scheme.
  'HTTPS://EXAMPLE.COM/', 'hTTp://h/', 'ftp://localhost/', 'ws://h/', 'wss://h:443/', 'file:///C:/x',
  'file://localhost/x', 'file://h/', 'file:', 'file:x', 'file:///c|/x', 'file://host:1/', 'data:text/plain,hi',
  'javascript:alert(1)', 'mailto:x', 'a:', '1http://h/', 'http//h', 'h.com/x', 'c:\\path', 'foo://h/p?q#f',
  'foo:/x/../y', 'foo:opaque path/../x?q#f', 'foo://', 'foo:///x', 'foo://[bad', 'foo://a b/', 'foo://a%25b/',
  'foo://a^b/x', 'foo://User@Host:99/', 'http:/example.com/', 'https:example.com', 'https:\\\\h\\p\\q',
  // Credentials.
  'https://user:pass@host/', 'https://user:pa ss@host/p a t h?q u#f g', 'https://u^:p|@a/', 'https://a@b@c/',
  'https://@h/', 'https://:@h/', 'https://a:b@/', 'https://a:@h/', 'https://:b@h/', 'https://a:b:c@h/',
  'http://127.0.0.1\\@evil.com/', 'http://localhost@evil.com/', 'http://evil.com@localhost/',
  'http://localhost:80@evil.com/', 'http://user@[::1]/',
  // Hosts: domains.
  'http://LOCALHOST/', 'http://LocalHost./', 'http://localhost./', 'http://localhost../', 'http://local host/',
  'http://a\tb/', 'http://%6c%6fcalhost/', 'http://%4C%4FCALHOST/', 'https://ex%41mple.com/', 'https://%zz/',
  'https://a%00b/', 'https://%ff/', 'https://%C2%AD/', 'https://a..b/', 'https://./', 'https://../',
  'https://example.com./', 'https://ab--cd/', 'https://-ab/', 'https://a_b/', 'https://a*b/', 'https://a b/',
  'https://a^b/', 'https://a|b/', 'https://a%25b/', 'https://a<b/', 'https://a>b/', 'https://a\u007fb/',
  'https://\u0000h/', 'https://h\\x', 'https://h#x', 'https://h?x', 'https://h;x/', 'https://h=x/',
  'https://[::1/', 'https://::1]/', 'https://[]/', 'https://[x]/',
  // Hosts: mapped and international forms.
  'http://\uff2c\uff2f\uff23\uff21\uff2c\uff28\uff2f\uff33\uff34/', 'http://\uff4c\uff4f\uff43\uff41\uff4c\uff48\uff4f\uff53\uff54:8080/',
  'http://local\u00adhost/', 'http://local\u200bhost/', 'http://\uff11\uff12\uff17.\uff10.\uff10.\uff11/',
  'http://127\u30020\u30020\u30021/', 'http://127\uff0e0\uff0e0\uff0e1/', 'https://\u4f8b\u5b50.\u6d4b\u8bd5/',
  'https://b\u00fccher.example/', 'https://\u00df.de/', 'https://\u00ff/', 'https://\u00ff.x/', 'https://\uff21.x/',
  'https://xn--zca.de/', 'https://xn--ls8h/', 'https://XN--LS8H/', 'https://xn--fsqu00a.xn--0zwm56d/',
  'https://xn--/', 'https://xn--a/', 'https://xn--zca.xn--a/', 'https://xn--bcher-kva.example/',
  'https://%E4%BE%8B%E5%AD%90.com/', 'https://a.%E3%80%82b/', 'https://xn--abc.com/', 'https://xn--ABC.com/',
  'https://xn--0ca.de/', 'https://xn--nxasmq6b.com/', 'https://a.xn--9krt00a/', 'https://xn--ss-ja/',
  // Hosts: IPv4.
  'http://127.0.0.1/', 'http://127.1/', 'http://127.0.1/', 'http://0x7f.1/', 'http://0x7F000001/',
  'http://2130706433/', 'http://0177.0.0.1/', 'http://017700000001/', 'http://127.0.0.1./', 'http://127.0.0.1../',
  'http://127.0.0.01/', 'http://256.0.0.1/', 'http://1.2.3.4.5/', 'http://1.2.3.09/', 'http://0x100000000/',
  'http://4294967295/', 'http://4294967296/', 'https://0/', 'https://0x/', 'https://00/', 'https://09/',
  'https://0.0x10/', 'https://a.b.c.0x/', 'https://1.0x/', 'https://1.2.3.4.0x/', 'http://1.256/', 'http://1.65536/',
  'http://1.2.65536/', 'http://1.2.256/', 'http://0x.0x.0/', 'http://foo.0x/', 'http://foo.09/', 'http://foo.1/',
  'http://1.foo/', 'http://127.0.0.1.example.com/', 'http://192.168.0.1/', 'http://10.0.0.1:8080/v1',
  'http://999999999999999999999/', 'http://0xffffffffffffffffff/',
  // Hosts: IPv6.
  'http://[::1]/', 'http://[0:0:0:0:0:0:0:1]/', 'http://[::ffff:127.0.0.1]/', 'http://[::127.0.0.1]/',
  'http://[::1.2.3.4]/', 'https://[::]/', 'https://[1:2:3:4:5:6:7:8]/', 'https://[1:0:0:4:0:0:0:8]/',
  'https://[1:0:0:4:0:0:7:8]/', 'https://[0:0:1:0:0:0:0:0]/', 'https://[1::2::3]/', 'https://[::1:2:3:4:5:6:7:8]/',
  'https://[1:2:3:4:5:6:7:8:9]/', 'https://[1:2:3:4:5:6:7]/', 'https://[FFFF::1]/', 'https://[::127.0.0.1.2]/',
  'https://[::1.2.3]/', 'https://[::1.2.3.04]/', 'https://[::256.0.0.1]/', 'https://[12345::]/', 'https://[:1]/',
  'https://[1:]/', 'https://[1::]/', 'https://[::1]:443/', 'https://[::1]x/', 'https://[0::0:1]:8080/v1',
  'https://[1:2:3:4:5:6:1.2.3.4]/', 'https://[1:2:3:4:5:6:7:1.2.3.4]/', 'https://[v1.x]/', 'https://[::%31]/',
  // Ports.
  'https://h:0080/', 'https://h:443/', 'http://h:80/', 'http://h:443/', 'https://h:80/', 'https://h:65535/',
  'https://h:65536/', 'https://h:/', 'https://h:0/', 'https://h:00000000000000000000443/', 'https://h:1x/',
  'https://h:-1/', 'https://h: 1/', 'https://h:1:2/', 'http://h:8080', 'https://h.:443', 'ftp://h:21/',
  'ws://h:80/', 'wss://h:443/', 'foo://h:80/',
  // Paths, queries, fragments.
  'https://a/b/../c/./d/%2e%2E/e', 'http://h/a%2fb', 'http://h/%2e/', 'http://h/.%2E', 'http://h/..',
  'http://h/./', 'http://h/a/..', 'http://h/a/../', 'http://h/a/.', 'http://h?q', 'http://h#f', 'http://h/\u00e9',
  'https://a/^`{}|', 'https://a/?\'^`{}"<>', 'foo://a/?\'x', 'https://a/b?c#d#e', 'https://h/\u0000',
  'https://h/a\\b\\..\\c', 'foo://h/a\\b', 'https://h/#\u00e9 `<>"', 'https://h/?\u00e9#', 'https://h/p%zz%2',
  'https://h/%41', 'https://h/v1/chat/completions?x=%20y', 'https://h//x//y/', 'http://h/\u2028',
];

const rows = inputs.map((input) => {
  try {
    const u = new URL(input);
    return {
      input, ok: true, href: u.href, protocol: u.protocol, username: u.username, password: u.password,
      hostname: u.hostname, port: u.port, pathname: u.pathname, search: u.search, hash: u.hash,
    };
  } catch (e) {
    return { input, ok: false };
  }
});
process.stdout.write(JSON.stringify({ generator: 'make_url_cases.js', node: process.version, cases: rows }, null, 1) + '\n');
