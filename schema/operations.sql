-- Operations database (DATOSZORVEL.FDB): sales, payments, receivables, cuts, expenses and
-- income, stock and physical inventories.
-- Run on an empty UTF8 database: isql-fb -q -i operations.sql localhost:/path/DATOSZORVEL.FDB
--
-- Values the database keeps itself, whatever a client writes into them:
--   VENTAS.TOTAL/DTOS          sums of the sale's lines
--   CXC.CARGOS/ABONOS/SALDO    sums of the receivable's movements
--   INV_FISICO.CANTIDAD/...    sums of the inventory's counted lines
--   INVENTARIO.ENTRADAS/...    stock entries and exits (movements and sale lines)
-- Headers are stored and recomputed from their detail rows by their own BEFORE trigger; the
-- detail triggers touch the header so that it recomputes.
-- Stock balances are different: many stations sell the same product at once, and a shared
-- balance row would make the second seller fail with an update conflict (transactions are
-- read committed, no wait). So sale lines and movements only insert small delta rows into
-- INV_PENDIENTE (inserts never conflict); once a product has enough of them they are folded
-- into its INV_ACUMULADO row, and INVENTARIO's three values are computed as folded + pending.
-- INV_SALDOS gives a product's entries, exits and balance together, from one computation.

CREATE SEQUENCE FOLIO_VTA;

CREATE TABLE VENTAS (
    FOLIO        INTEGER NOT NULL,
    FLG          SMALLINT,
    MESA         INTEGER,
    MESA_ZORVEL  VARCHAR(1),
    ORDEN        VARCHAR(15),
    FEC_HORA     TIMESTAMP,
    FECHA_HORA   TIMESTAMP,
    MESERO       INTEGER,
    CVE_CLI      INTEGER,
    TOTAL        NUMERIC(15,2) DEFAULT 0,
    DTOS         NUMERIC(15,2) DEFAULT 0,
    PROPINA      NUMERIC(15,2),
    PUNTOS       NUMERIC(15,2),
    PERSONAS     SMALLINT,
    CORTE        VARCHAR(1),
    -- The station (host name) an express sale was opened at, so that station can take back one
    -- its program left open; empty for every other sale.
    ESTACION     VARCHAR(64),
    CONSTRAINT PK_VENTAS PRIMARY KEY (FOLIO)
);
-- Open sales are looked up by state, and cuts and reports by their timestamps (closing and
-- start of the time charged).
CREATE INDEX IDX_VENTAS_FLG ON VENTAS (FLG);
-- The open shift: 'S' marks only the charged sales not cut yet, however many shifts went before.
CREATE INDEX IDX_VENTAS_CORTE ON VENTAS (CORTE);
-- Lists of sales newest first walk this index instead of sorting the whole table.
CREATE DESCENDING INDEX IDX_VENTAS_FOLIO_DESC ON VENTAS (FOLIO);
CREATE INDEX IDX_VENTAS_FECHA_HORA ON VENTAS (FECHA_HORA);
CREATE INDEX IDX_VENTAS_FEC_HORA ON VENTAS (FEC_HORA);

-- One row per billiard-side table that a sale was moved or assigned to: the row is written
-- (and so locked) by the move's transaction before it looks for an open sale on the table, so
-- two stations moving sales onto the same table serialize and the second sees the first's sale.
CREATE TABLE BLOQUEO_MESAS (
    MESA INTEGER NOT NULL,
    CONSTRAINT PK_BLOQUEO_MESAS PRIMARY KEY (MESA)
);

-- One row per split account: the sale it was split from and, when running time went with it,
-- where that time ended. The source's opening may not move back before it: those minutes are
-- charged on the split-off sale already.
CREATE TABLE SEPARACIONES (
    FOLIO_NUEVO  INTEGER NOT NULL,
    FOLIO        INTEGER NOT NULL,
    FIN_TIEMPO   TIMESTAMP,
    CONSTRAINT PK_SEPARACIONES PRIMARY KEY (FOLIO_NUEVO)
);
CREATE INDEX IDX_SEPARACIONES_FOLIO ON SEPARACIONES (FOLIO);

CREATE TABLE PART_VENTAS (
    FOLIO       INTEGER NOT NULL,
    CONSE       SMALLINT NOT NULL,
    CVE_PROD    VARCHAR(15),
    CANTIDAD    NUMERIC(15,2),
    PRECIO      NUMERIC(15,2),
    TOTAL       NUMERIC(15,2),
    DTOS        NUMERIC(15,2),
    PORC_DTOS   NUMERIC(15,2),
    FEC_INI     TIMESTAMP,
    FEC_FIN     TIMESTAMP,
    HORA_FELIZ  VARCHAR(1),
    CONSTRAINT PK_PART_VENTAS PRIMARY KEY (FOLIO, CONSE)
);

CREATE TABLE FP_VENTAS (
    FOLIO    INTEGER NOT NULL,
    ORDEN    SMALLINT NOT NULL,
    FP       SMALLINT,
    IMPORTE  NUMERIC(15,2),
    OBS      VARCHAR(50),
    CONSTRAINT PK_FP_VENTAS PRIMARY KEY (FOLIO, ORDEN)
);

CREATE TABLE CXC (
    FOLIO     INTEGER NOT NULL,
    FECHA     DATE,
    CVE_CLI   INTEGER,
    TOTAL     NUMERIC(15,2),
    FEC_VENC  DATE,
    CARGOS    NUMERIC(15,2) DEFAULT 0,
    ABONOS    NUMERIC(15,2) DEFAULT 0,
    SALDO     NUMERIC(15,2) DEFAULT 0,
    CONSTRAINT PK_CXC PRIMARY KEY (FOLIO)
);
CREATE INDEX IDX_CXC_CVE_CLI ON CXC (CVE_CLI);

CREATE TABLE COBRANZA (
    FOLIO       INTEGER NOT NULL,
    MOVIMIENTO  SMALLINT NOT NULL,
    DOCUMENTO   VARCHAR(15) NOT NULL,
    FECHA       DATE,
    IMPORTE     NUMERIC(15,2),
    OBS         VARCHAR(50),
    CONSTRAINT PK_COBRANZA PRIMARY KEY (FOLIO, MOVIMIENTO, DOCUMENTO)
);

CREATE TABLE CORTES (
    FECHA_HORA  TIMESTAMP NOT NULL,
    INICIAL     NUMERIC(15,2),
    VENDIDO     NUMERIC(15,2),
    PROPINAS    NUMERIC(15,2),
    GASTOS      NUMERIC(15,2),
    INGRESO     NUMERIC(15,2),
    TOTAL       NUMERIC(15,2),
    CONTEO      NUMERIC(15,2),
    CORTES_Z    NUMERIC(15,2),
    SALDO       NUMERIC(15,2),
    DTOS        NUMERIC(15,2),
    PORC_DTOS   NUMERIC(15,2),
    TOT_FOLIOS  SMALLINT,
    CAJERO      INTEGER,
    CONSTRAINT PK_CORTES PRIMARY KEY (FECHA_HORA)
);

CREATE TABLE FP_CORTES (
    FECHA_HORA  TIMESTAMP NOT NULL,
    ORDEN       SMALLINT NOT NULL,
    FP          SMALLINT,
    IMPORTE     NUMERIC(15,2),
    OBS         VARCHAR(50),
    CONSTRAINT PK_FP_CORTES PRIMARY KEY (FECHA_HORA, ORDEN)
);

CREATE TABLE CORTES_Z (
    FECHA_HORA    TIMESTAMP NOT NULL,
    FECHA_HORA_Z  TIMESTAMP NOT NULL,
    TOTAL         NUMERIC(15,2),
    CONSTRAINT PK_CORTES_Z PRIMARY KEY (FECHA_HORA, FECHA_HORA_Z)
);

CREATE TABLE FP_CORTES_Z (
    FECHA_HORA    TIMESTAMP NOT NULL,
    FECHA_HORA_Z  TIMESTAMP NOT NULL,
    ORDEN         SMALLINT NOT NULL,
    FP            SMALLINT,
    IMPORTE       NUMERIC(15,2),
    OBS           VARCHAR(50),
    CONSTRAINT PK_FP_CORTES_Z PRIMARY KEY (FECHA_HORA, FECHA_HORA_Z, ORDEN)
);

CREATE TABLE GASTOS_ING (
    FECHA_HORA  TIMESTAMP NOT NULL,
    TIPO        VARCHAR(1) NOT NULL,
    IMPORTE     NUMERIC(15,2),
    ENTREGA     VARCHAR(75),
    OBS         VARCHAR(80),
    CORTE       VARCHAR(1),
    CAJERO      INTEGER,
    CONSTRAINT PK_GASTOS_ING PRIMARY KEY (FECHA_HORA, TIPO)
);
-- The open shift's expenses and income, as for the sales.
CREATE INDEX IDX_GASTOS_ING_CORTE ON GASTOS_ING (CORTE);

-- Stock movements folded into one row per product (any product that ever moved, stored or not).
-- VERSION takes a new value from INV_VERSION on every write of the row (trigger below), so a
-- reader can tell whether a fold committed while it was reading. Stock quantities are exact
-- NUMERIC(18,4) (material quantities have four places), so sums never drift: ten sales of 0.1
-- from a stock of 1 leave exactly 0.
CREATE SEQUENCE INV_VERSION;

CREATE TABLE INV_ACUMULADO (
    CLAVE     VARCHAR(15) NOT NULL,
    ENTRADAS  NUMERIC(18,4) DEFAULT 0 NOT NULL,
    SALIDAS   NUMERIC(18,4) DEFAULT 0 NOT NULL,
    VERSION   BIGINT DEFAULT 0 NOT NULL,
    CONSTRAINT PK_INV_ACUMULADO PRIMARY KEY (CLAVE)
);

-- Stock changes not yet folded: one row per written line or movement, only ever inserted by
-- writers and deleted by the fold. No primary key on purpose: concurrent inserts never collide.
CREATE TABLE INV_PENDIENTE (
    CLAVE     VARCHAR(15) NOT NULL,
    ENTRADAS  NUMERIC(18,4) DEFAULT 0 NOT NULL,
    SALIDAS   NUMERIC(18,4) DEFAULT 0 NOT NULL
);
CREATE INDEX IDX_INV_PENDIENTE_CLAVE ON INV_PENDIENTE (CLAVE);

COMMIT;

SET TERM ^ ;

-- Any write of a folded row gives it a version never used before (a sequence, not +1, so that
-- not even a row deleted and made again can repeat one).
CREATE TRIGGER INV_ACUMULADO_VERSION FOR INV_ACUMULADO ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
    NEW.VERSION = NEXT VALUE FOR INV_VERSION;
END^

-- Stock of a product, folded + pending, entries, exits and balance from one computation.
-- Read committed sees each commit from the moment it happens, so a fold committing between the
-- two selects would be missed or counted twice. A fold commits its new totals, its deletes and
-- the row's new version at one instant: when the version is the same after the pending sum as
-- before it, no fold committed in between and the pair is consistent; otherwise read again.
CREATE PROCEDURE INV_CALCULA (K VARCHAR(15))
RETURNS (ENTRADAS NUMERIC(18,4), SALIDAS NUMERIC(18,4), SALDO NUMERIC(18,4))
AS
    DECLARE PE NUMERIC(18,4);
    DECLARE PS NUMERIC(18,4);
    DECLARE V BIGINT;
    DECLARE V2 BIGINT;
BEGIN
    WHILE (1 = 1) DO
    BEGIN
        -- SELECT INTO leaves the variables as they were when there is no row.
        ENTRADAS = NULL;
        SALIDAS = NULL;
        V = NULL;
        V2 = NULL;
        SELECT ENTRADAS, SALIDAS, VERSION FROM INV_ACUMULADO WHERE CLAVE = :K INTO :ENTRADAS, :SALIDAS, :V;
        SELECT SUM(ENTRADAS), SUM(SALIDAS) FROM INV_PENDIENTE WHERE CLAVE = :K INTO :PE, :PS;
        SELECT VERSION FROM INV_ACUMULADO WHERE CLAVE = :K INTO :V2;
        IF (V IS NOT DISTINCT FROM V2) THEN LEAVE;
    END
    ENTRADAS = COALESCE(ENTRADAS, 0) + COALESCE(PE, 0);
    SALIDAS = COALESCE(SALIDAS, 0) + COALESCE(PS, 0);
    SALDO = ENTRADAS - SALIDAS;
    SUSPEND;
END^

-- One value of INV_CALCULA for INVENTARIO's computed columns. What: 1 entries, 2 exits,
-- anything else the balance.
CREATE FUNCTION INV_EXISTENCIA (K VARCHAR(15), QUE SMALLINT) RETURNS NUMERIC(18,4)
AS
    DECLARE E NUMERIC(18,4);
    DECLARE S NUMERIC(18,4);
    DECLARE B NUMERIC(18,4);
BEGIN
    SELECT ENTRADAS, SALIDAS, SALDO FROM INV_CALCULA(:K) INTO :E, :S, :B;
    IF (QUE = 1) THEN RETURN E;
    IF (QUE = 2) THEN RETURN S;
    RETURN B;
END^

SET TERM ; ^
COMMIT;

-- The program creates a product's row (CLAVE only: the three values are computed) before its
-- first movement or sale line; the database never creates rows here. The values always count
-- the product's whole history, so a row deleted and created again shows the same balance.
-- Each column is its own computation: a line committed between them can show in one and not
-- in the others. Whoever needs entries, exits and balance of one moment reads INV_SALDOS.
CREATE TABLE INVENTARIO (
    CLAVE     VARCHAR(15) NOT NULL,
    ENTRADAS  COMPUTED BY (INV_EXISTENCIA(CLAVE, 1)),
    SALIDAS   COMPUTED BY (INV_EXISTENCIA(CLAVE, 2)),
    SALDO     COMPUTED BY (INV_EXISTENCIA(CLAVE, 0)),
    CONSTRAINT PK_INVENTARIO PRIMARY KEY (CLAVE)
);

CREATE TABLE MOV_INVENTARIO (
    CLAVE     VARCHAR(15) NOT NULL,
    MOV       VARCHAR(1) NOT NULL,
    CONCEPTO  VARCHAR(35) NOT NULL,
    FECHA     DATE,
    CANTIDAD  NUMERIC(18,4),
    CONSTRAINT PK_MOV_INVENTARIO PRIMARY KEY (CLAVE, MOV, CONCEPTO)
);

CREATE TABLE INV_FISICO (
    CONSE        INTEGER NOT NULL,
    FECHA_HORA   TIMESTAMP,
    RESPONSABLE  VARCHAR(60),
    FLG          SMALLINT,
    CANTIDAD     NUMERIC(15,3) DEFAULT 0,
    INVENTARIO   NUMERIC(15,3) DEFAULT 0,
    -- The lines' scale, so the header is exactly the sum of its lines.
    SALDO        NUMERIC(15,3) DEFAULT 0,
    CONSTRAINT PK_INV_FISICO PRIMARY KEY (CONSE)
);

CREATE TABLE PART_INV_FISICO (
    CONSE       INTEGER NOT NULL,
    CLAVE       VARCHAR(15) NOT NULL,
    CANTIDAD    NUMERIC(15,3),
    INVENTARIO  NUMERIC(15,3),
    SALDO       NUMERIC(15,3),
    CONSTRAINT PK_PART_INV_FISICO PRIMARY KEY (CONSE, CLAVE)
);

COMMIT;

SET TERM ^ ;

-- Folds the pending stock rows of one product into its folded row. Exactly the rows summed are
-- deleted (positioned delete), so a row committed meanwhile by another station stays pending.
-- Called only through INV_ACUMULA, which lets it fail.
CREATE PROCEDURE INV_ACUMULA_PENDIENTE (K VARCHAR(15))
AS
    DECLARE E NUMERIC(18,4);
    DECLARE S NUMERIC(18,4);
    DECLARE TE NUMERIC(18,4) = 0;
    DECLARE TS NUMERIC(18,4) = 0;
BEGIN
    FOR SELECT ENTRADAS, SALIDAS FROM INV_PENDIENTE WHERE CLAVE = :K INTO :E, :S AS CURSOR C DO
    BEGIN
        TE = TE + E;
        TS = TS + S;
        DELETE FROM INV_PENDIENTE WHERE CURRENT OF C;
    END
    UPDATE INV_ACUMULADO SET ENTRADAS = ENTRADAS + :TE, SALIDAS = SALIDAS + :TS WHERE CLAVE = :K;
    IF (ROW_COUNT = 0) THEN
        INSERT INTO INV_ACUMULADO (CLAVE, ENTRADAS, SALIDAS) VALUES (:K, :TE, :TS);
END^

-- The fold is only a shortcut, so any failure of it gives way and the rows stay pending for the
-- next one: another station folding the same product at the same moment (a conflict on a row),
-- or having folded and committed the rows this one read (erased under it). A handled error
-- undoes only the statement that raised it, not the block's earlier statements, so the whole
-- fold is that one statement: none of its deletes can outlive it without their sum.
CREATE PROCEDURE INV_ACUMULA (K VARCHAR(15))
AS
BEGIN
    EXECUTE PROCEDURE INV_ACUMULA_PENDIENTE(:K);
    WHEN ANY DO
    BEGIN
    END
END^

-- Records a stock change of a product; folds its pending rows once there are enough of them.
CREATE PROCEDURE INV_MUEVE (K VARCHAR(15), E NUMERIC(18,4), S NUMERIC(18,4))
AS
    DECLARE N INTEGER;
BEGIN
    IF (K IS NULL OR (COALESCE(E, 0) = 0 AND COALESCE(S, 0) = 0)) THEN EXIT;
    INSERT INTO INV_PENDIENTE (CLAVE, ENTRADAS, SALIDAS) VALUES (:K, COALESCE(:E, 0), COALESCE(:S, 0));
    SELECT COUNT(*) FROM INV_PENDIENTE WHERE CLAVE = :K INTO :N;
    IF (N >= 32) THEN EXECUTE PROCEDURE INV_ACUMULA(:K);
END^

-- Entries, exits and balance of the products with a stock row (all of them when K is NULL),
-- each product's three values from one computation, so entries - exits = balance always.
CREATE PROCEDURE INV_SALDOS (K VARCHAR(15))
RETURNS (CLAVE VARCHAR(15), ENTRADAS NUMERIC(18,4), SALIDAS NUMERIC(18,4), SALDO NUMERIC(18,4))
AS
BEGIN
    IF (K IS NOT NULL) THEN
    BEGIN
        FOR SELECT CLAVE FROM INVENTARIO WHERE CLAVE = :K INTO :CLAVE DO
        BEGIN
            SELECT ENTRADAS, SALIDAS, SALDO FROM INV_CALCULA(:CLAVE) INTO :ENTRADAS, :SALIDAS, :SALDO;
            SUSPEND;
        END
        EXIT;
    END
    FOR SELECT CLAVE FROM INVENTARIO ORDER BY CLAVE INTO :CLAVE DO
    BEGIN
        SELECT ENTRADAS, SALIDAS, SALDO FROM INV_CALCULA(:CLAVE) INTO :ENTRADAS, :SALIDAS, :SALDO;
        SUSPEND;
    END
END^

-- Sale totals --------------------------------------------------------------------------------

CREATE TRIGGER VENTAS_TOTALES FOR VENTAS ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
    SELECT COALESCE(SUM(TOTAL), 0), COALESCE(SUM(DTOS), 0) FROM PART_VENTAS WHERE FOLIO = NEW.FOLIO
        INTO NEW.TOTAL, NEW.DTOS;
END^

CREATE TRIGGER PART_VENTAS_TOTALES FOR PART_VENTAS ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
    -- The header's own trigger recomputes; assigning anything makes it run.
    IF (INSERTING) THEN
        UPDATE VENTAS SET TOTAL = 0 WHERE FOLIO = NEW.FOLIO;
    ELSE IF (DELETING) THEN
        UPDATE VENTAS SET TOTAL = 0 WHERE FOLIO = OLD.FOLIO;
    ELSE IF (NEW.FOLIO IS DISTINCT FROM OLD.FOLIO) THEN
    BEGIN
        UPDATE VENTAS SET TOTAL = 0 WHERE FOLIO = OLD.FOLIO;
        UPDATE VENTAS SET TOTAL = 0 WHERE FOLIO = NEW.FOLIO;
    END
    ELSE IF (NEW.TOTAL IS DISTINCT FROM OLD.TOTAL OR NEW.DTOS IS DISTINCT FROM OLD.DTOS) THEN
        UPDATE VENTAS SET TOTAL = 0 WHERE FOLIO = NEW.FOLIO;
END^

-- Every sale line is a stock exit of its product, whatever the sale's state.
CREATE TRIGGER PART_VENTAS_INVENTARIO FOR PART_VENTAS ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 1
AS
BEGIN
    IF (INSERTING) THEN
        EXECUTE PROCEDURE INV_MUEVE(NEW.CVE_PROD, 0, NEW.CANTIDAD);
    ELSE IF (DELETING) THEN
        EXECUTE PROCEDURE INV_MUEVE(OLD.CVE_PROD, 0, -OLD.CANTIDAD);
    ELSE IF (NEW.CVE_PROD IS NOT DISTINCT FROM OLD.CVE_PROD) THEN
        EXECUTE PROCEDURE INV_MUEVE(NEW.CVE_PROD, 0, COALESCE(NEW.CANTIDAD, 0) - COALESCE(OLD.CANTIDAD, 0));
    ELSE
    BEGIN
        EXECUTE PROCEDURE INV_MUEVE(OLD.CVE_PROD, 0, -OLD.CANTIDAD);
        EXECUTE PROCEDURE INV_MUEVE(NEW.CVE_PROD, 0, NEW.CANTIDAD);
    END
END^

-- Stock movements: "1" entry, "2" exit. Accumulating writers update CANTIDAD in place; the
-- change is what counts.
CREATE TRIGGER MOV_INVENTARIO_INVENTARIO FOR MOV_INVENTARIO ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
    IF (NOT INSERTING) THEN
        EXECUTE PROCEDURE INV_MUEVE(OLD.CLAVE,
            IIF(OLD.MOV = '1', -OLD.CANTIDAD, 0), IIF(OLD.MOV = '2', -OLD.CANTIDAD, 0));
    IF (NOT DELETING) THEN
        EXECUTE PROCEDURE INV_MUEVE(NEW.CLAVE,
            IIF(NEW.MOV = '1', NEW.CANTIDAD, 0), IIF(NEW.MOV = '2', NEW.CANTIDAD, 0));
END^

-- Receivables ---------------------------------------------------------------------------------

CREATE TRIGGER CXC_SALDOS FOR CXC ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
    SELECT COALESCE(SUM(IIF(MOVIMIENTO BETWEEN 1 AND 4, IMPORTE, 0)), 0),
           COALESCE(SUM(IIF(MOVIMIENTO BETWEEN 5 AND 8, IMPORTE, 0)), 0)
        FROM COBRANZA WHERE FOLIO = NEW.FOLIO
        INTO NEW.CARGOS, NEW.ABONOS;
    NEW.SALDO = NEW.CARGOS - NEW.ABONOS;
END^

CREATE TRIGGER COBRANZA_SALDOS FOR COBRANZA ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
    IF (INSERTING) THEN
        UPDATE CXC SET SALDO = 0 WHERE FOLIO = NEW.FOLIO;
    ELSE IF (DELETING) THEN
        UPDATE CXC SET SALDO = 0 WHERE FOLIO = OLD.FOLIO;
    ELSE
    BEGIN
        UPDATE CXC SET SALDO = 0 WHERE FOLIO = NEW.FOLIO;
        IF (NEW.FOLIO IS DISTINCT FROM OLD.FOLIO) THEN
            UPDATE CXC SET SALDO = 0 WHERE FOLIO = OLD.FOLIO;
    END
END^

-- Physical inventories ------------------------------------------------------------------------

CREATE TRIGGER INV_FISICO_TOTALES FOR INV_FISICO ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
    SELECT COALESCE(SUM(CANTIDAD), 0), COALESCE(SUM(INVENTARIO), 0), COALESCE(SUM(SALDO), 0)
        FROM PART_INV_FISICO WHERE CONSE = NEW.CONSE
        INTO NEW.CANTIDAD, NEW.INVENTARIO, NEW.SALDO;
END^

CREATE TRIGGER PART_INV_FISICO_TOTALES FOR PART_INV_FISICO ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
    IF (INSERTING) THEN
        UPDATE INV_FISICO SET SALDO = 0 WHERE CONSE = NEW.CONSE;
    ELSE IF (DELETING) THEN
        UPDATE INV_FISICO SET SALDO = 0 WHERE CONSE = OLD.CONSE;
    ELSE
    BEGIN
        UPDATE INV_FISICO SET SALDO = 0 WHERE CONSE = NEW.CONSE;
        IF (NEW.CONSE IS DISTINCT FROM OLD.CONSE) THEN
            UPDATE INV_FISICO SET SALDO = 0 WHERE CONSE = OLD.CONSE;
    END
END^

SET TERM ; ^

COMMIT;
