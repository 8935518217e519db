# A throwaway PostgreSQL server for the archive suites: sourced by
# scripts/test.sh. pg_test_start initialises a cluster in a temporary folder,
# starts it listening on a Unix socket there only (no TCP port to collide
# with) and exports ZQ735_TEST_PG; pg_test_stop stops it and removes the
# folder. As root the server runs as the postgres user, which refuses root.

pg_test_start() {
    local bin
    bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
    if [ -z "${bin}" ] || [ ! -x "${bin}/initdb" ]; then
        echo "pg-test-server: no PostgreSQL server installed (Debian package postgresql)" >&2
        return 1
    fi
    ZQ735_PG_BIN=${bin}
    ZQ735_PG_DIR=$(mktemp -d /tmp/zq735-pg.XXXXXX)
    ZQ735_PG_AS=()
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres: "${ZQ735_PG_DIR}"
        ZQ735_PG_AS=(runuser -u postgres --)
    fi
    if ! "${ZQ735_PG_AS[@]}" "${bin}/initdb" -D "${ZQ735_PG_DIR}/data" -U zq735 -A trust -E UTF8 --no-sync \
        >"${ZQ735_PG_DIR}/initdb.log" 2>&1; then
        cat "${ZQ735_PG_DIR}/initdb.log" >&2
        return 1
    fi
    local port=$((20000 + RANDOM % 20000))
    # Durability is not what these tests are about: fsync off keeps them quick.
    if ! "${ZQ735_PG_AS[@]}" "${bin}/pg_ctl" -D "${ZQ735_PG_DIR}/data" -l "${ZQ735_PG_DIR}/server.log" -w -t 120 \
        -o "-k ${ZQ735_PG_DIR} -p ${port} -c listen_addresses= -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
        start >/dev/null; then
        cat "${ZQ735_PG_DIR}/server.log" >&2
        return 1
    fi
    export ZQ735_TEST_PG="postgresql://zq735@/postgres?host=${ZQ735_PG_DIR}&port=${port}"
    echo "pg-test-server: PostgreSQL $("${bin}/postgres" --version | awk '{print $3}') on ${ZQ735_PG_DIR}, socket ${port}" >&2
}

pg_test_stop() {
    [ -n "${ZQ735_PG_DIR:-}" ] || return 0
    "${ZQ735_PG_AS[@]}" "${ZQ735_PG_BIN}/pg_ctl" -D "${ZQ735_PG_DIR}/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "${ZQ735_PG_DIR}"
    ZQ735_PG_DIR=
}
