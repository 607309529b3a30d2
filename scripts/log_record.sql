-- The table the importer expects; the importer itself never creates or alters it.
CREATE TABLE log_record (
    id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    request_time VARCHAR(19) NOT NULL,
    duration_ms BIGINT NOT NULL,
    uri MEDIUMTEXT NOT NULL,
    request_params TEXT NOT NULL,
    response_data TEXT NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
